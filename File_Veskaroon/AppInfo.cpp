#include "File_Veskaroon/AppInfo.h"
