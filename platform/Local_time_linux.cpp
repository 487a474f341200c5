#include "platform/Local_time.h"

std::tm Local_Time(std::time_t moment)
{
    std::tm local{};
    localtime_r(&moment, &local); // std::localtime shares one buffer between threads
    return local;
}
