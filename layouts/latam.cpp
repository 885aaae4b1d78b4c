#include "layouts/tables.h"
// placeholder
