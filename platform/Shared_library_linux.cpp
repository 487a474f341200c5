#include "platform/Shared_library.h"

#include <dlfcn.h>

Shared_Library::Shared_Library(const char *soname) : Handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

void *Shared_Library::Symbol(const char *name) const
{
    return Handle ? dlsym(Handle, name) : nullptr;
}
