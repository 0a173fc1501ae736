#pragma once
// The gdi part of the Windows-like interface; code includes "win16/win16.h".
#include "win16/types.h"
