#pragma once
// Where the build and the source tree are, found at run time so that nothing
// compiled names a clone's absolute path (a fresh clone then reuses the
// compiler cache of another). Test and benchmark sources get this header
// forced in; MV_TEST_SOURCE_REL is the test folder relative to the tree's root.

namespace mv::testing {

// The build folder: MV_BINARY_DIR of the environment (set by CTest), else the
// folder above the running program's own (<build>/tests, <build>/bench).
const char* BuildFolder();

// <source root>/<relative>: the root is MV_SOURCE_DIR of the environment, else
// the one the build folder was configured from.
const char* SourceFolder(const char* relative);

}  // namespace mv::testing

#define MV_BINARY_DIR (::mv::testing::BuildFolder())
#define MV_SOURCE_DIR (::mv::testing::SourceFolder(""))
#ifdef MV_TEST_SOURCE_REL
#define MV_TEST_SOURCE_DIR (::mv::testing::SourceFolder(MV_TEST_SOURCE_REL))
#endif
