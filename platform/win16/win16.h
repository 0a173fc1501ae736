#pragma once
// Everything the product calls of Windows 3.1, as our own declarations in namespace win16.
#include "win16/fonts/fonts.h"
#include "win16/gdi/gdi.h"
#include "win16/kernel/kernel.h"
#include "win16/printer/printer.h"
#include "win16/types.h"
#include "win16/user/user.h"
