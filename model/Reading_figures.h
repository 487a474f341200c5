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

    int64_t Count() const { return Readings; }
    // As numbers, for a table that formats them itself; meaningful where the texts are not "—".
    double Mean() const { return Readings == 0 ? 0.0 : static_cast<double>(Sum) / static_cast<double>(Readings); }
    int64_t Range() const { return int64_t{Largest} - Smallest; }
    double Deviation() const;
    // One decimal, rounded half away from zero; "—" without readings.
    std::string Mean_Text() const;
    // Whole millimetres; "—" without readings.
    std::string Range_Text() const;
    // One decimal; "—" below two readings.
    std::string Deviation_Text() const;

private:
    int64_t Readings = 0;
    int64_t Sum = 0;
    int32_t Largest = 0;
    int32_t Smallest = 0;
    // Welford's running mean and sum of squared distances from it, stable for many readings.
    double Running_Mean = 0;
    double Squares = 0;
};

Reading_Figures Figures_Of(const Depth_Element &element);
Reading_Figures Figures_Of(const Depth_Project &project);
