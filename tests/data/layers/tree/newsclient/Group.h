#pragma once
// #include <QDialog>
#include "Local.h"
#include "_H/zstring.h"
#include "agent/EMailFilter.h"
#include <netinet/in.h>
#  include   <fstream>
#include "../agent/Hidden.h"
#include "QtWidgets/QLabel"
#include "tests/support/TestHome.h"
#include <bench/Timing.h>
