// The platform's one public header: the windowing platform the front end is written against.
#pragma once

#include "platform/win16/types.h"
#include "platform/win16/constants.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"
#include "platform/win16/gdi.h"
#include "platform/win16/utf8.h"
#include "platform/win16/dos.h"
#include "platform/rtl.h"
