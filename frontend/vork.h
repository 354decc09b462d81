// The front end's public header.
#pragma once

#include "frontend/charset.h"
