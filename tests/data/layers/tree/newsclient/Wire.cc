#include "newsclient/Wire.h"
#include "sys/socket.h"
#include <cstdio>
#  include<unistd.h>
