// Linked into every test program: gtest's TempDir(), under which the tests make their scratch
// folders, becomes a folder of this build's own, so that two checkouts running the suite at the
// same time never remove each other's files. A TEST_TMPDIR set from outside is kept.
#include <cstdlib>

namespace {

const int Scratch_Folder_Set = setenv("TEST_TMPDIR", TK360R_TEST_TMPDIR, 0);

} // namespace
