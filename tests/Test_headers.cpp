// Compiled only to build the precompiled headers that the test programs share
// (tests/CMakeLists.txt); nothing links it.
