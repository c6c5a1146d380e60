// Included by Run.cpp.
#include <spawn.h>
#include "ui/Status.h"
