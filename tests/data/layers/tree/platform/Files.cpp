#include "platform/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include "_H/zstring.h"
#include <QString>
