#include "_H/Text.h"
#include "platform/Files.h"

#include <cstdio>
#include "newsclient/EMail.h"
#include "agent/SearchData.h"
#include <fcntl.h>
