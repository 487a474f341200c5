#pragma once

#include <cstdint>
#include <string>

class Depth_Element;
class Depth_Project;

// The spread of a set of readings, over one component or a whole project: mean, 极差 (largest
// minus smallest) and the sample standard deviation (n − 1), as the window, the report and the
// exports print them.
class Reading_Figures {
public:
    void Add(int32_t reading);
    void Add(const Depth_Element &element);
    // The count, sum and squares of other added or taken out; the largest and smallest are left
    // to Set_Extremes, as taking out cannot find them again.
    void Add_Sums(const Reading_Figures &other);
    void Remove_Sums(const Reading_Figures &other);
    void Set_Extremes(int32_t largest, int32_t smallest);
    int32_t Largest() const { return Top; }
    int32_t Smallest() const { return Bottom; }

    int64_t Count() const { return Readings; }
    // As numbers, for a table that formats them itself; meaningful where the texts are not "—".
    double Mean() const { return Readings == 0 ? 0.0 : static_cast<double>(Sum) / static_cast<double>(Readings); }
    int64_t Range() const { return int64_t{Top} - Bottom; }
    double Deviation() const;
    // One decimal, rounded half away from zero; "—" without readings.
    std::string Mean_Text() const;
    // Whole millimetres; "—" without readings.
    std::string Range_Text() const;
    // One decimal; "—" below two readings.
    std::string Deviation_Text() const;

    bool operator==(const Reading_Figures &) const = default;

private:
    int64_t Readings = 0;
    int64_t Sum = 0;
    // The exact sum of squares, so that readings taken out leave no rounding behind; 128 bits
    // hold the squares of any number of 32-bit readings a project can keep.
    __int128 Squares = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
};

Reading_Figures Figures_Of(const Depth_Element &element);
Reading_Figures Figures_Of(const Depth_Project &project);
