#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

class Project_File_Reader;

// A text in code page 936 (GBK). It never holds a zero byte: assignment stops at the first one.
class S_String {
public:
    S_String() = default;
    S_String(const char *text) { Assign(text); }
    explicit S_String(const std::string &bytes) { Assign(bytes); }

    S_String &operator=(const char *text) { Assign(text); return *this; }
    S_String &operator=(const std::string &bytes) { Assign(bytes); return *this; }

    const char *c_str() const { return Bytes.c_str(); }
    const std::string &str() const { return Bytes; }
    std::size_t Length() const { return Bytes.size(); }
    bool Empty() const { return Bytes.empty(); }

    // Length-prefixed form of the project file: signed 32-bit little-endian length, then the bytes.
    // A failed read leaves the text unchanged.
    bool Load_From_Stream(std::istream &in);
    bool Load_From(Project_File_Reader &in);
    bool Save_To_Stream(std::ostream &out) const;

    friend bool operator==(const S_String &a, const S_String &b) { return a.Bytes == b.Bytes; }

private:
    void Assign(const char *text);
    void Assign(const std::string &bytes);
    void Assign(const char *bytes, std::size_t length);

    std::string Bytes;
};
