#include "_H/Text.h"
#include "platform/Files.h"

#include <cstdio>
#include "newsclient/EMail.h"
#include "agent/SearchData.h"
#include <fcntl.h>
#include /* a comment */ "newsclient/Wire.h"
const char* const kPattern = "/*";
#include "agent/AfterAString.h"
/*
#include <unistd.h>
*/
