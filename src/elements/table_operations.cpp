// Table operations (stubs filled below).
#include "elements/table_model.h"
