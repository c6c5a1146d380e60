// A quoted system header is still a system header.
#pragma once
#include "unistd.h"
#include "_H/zstring.h"
