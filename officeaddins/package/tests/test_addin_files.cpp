// The test package's add-in files: one library per designer, each with its
// registration entries.

#include "officeaddins/package/addin_file_registration.h"

#ifndef MV_TEST_ADDIN_HOST
#error "MV_TEST_ADDIN_HOST names the designer"
#endif

MV_OFFICE_ADDIN_FILE_ENTRIES(mv::officeaddins::AddinHost::MV_TEST_ADDIN_HOST, "mv_officeaddins_test_package")
