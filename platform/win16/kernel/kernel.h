#pragma once
// The kernel part of the Windows-like interface; code includes "win16/win16.h".
#include "win16/kernel/atoms.h"
#include "win16/kernel/clock.h"
#include "win16/kernel/files.h"
#include "win16/kernel/memory.h"
#include "win16/kernel/modules.h"
#include "win16/kernel/profile.h"
#include "win16/kernel/resources.h"
#include "win16/kernel/strings.h"
#include "win16/types.h"
