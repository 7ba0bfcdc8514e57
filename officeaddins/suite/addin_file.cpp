// An add-in file: the registration entries of one designer of the package
// "PiloOfficeAddins" that lies beside it.

#include "officeaddins/package/addin_file_registration.h"

#ifndef MV_ADDIN_HOST
#error "MV_ADDIN_HOST names the designer"
#endif

MV_OFFICE_ADDIN_FILE_ENTRIES(mv::officeaddins::AddinHost::MV_ADDIN_HOST, "PiloOfficeAddins")
