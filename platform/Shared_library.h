#pragma once

// A library the program needs only for some commands, loaded the first time one of them runs
// rather than when the program starts. It is looked for by its soname, where the dynamic loader
// looks for the libraries the program is linked with, and stays loaded until the process ends.
class Shared_Library {
public:
    explicit Shared_Library(const char *soname);
    Shared_Library(const Shared_Library &) = delete;
    Shared_Library &operator=(const Shared_Library &) = delete;

    // Points function at the library's function of that name; false when the library is not
    // loaded or has no such function.
    template <typename Function> bool Find(const char *name, Function *&function) const
    {
        function = reinterpret_cast<Function *>(Symbol(name));
        return function != nullptr;
    }

private:
    void *Symbol(const char *name) const;

    void *Handle = nullptr;
};
