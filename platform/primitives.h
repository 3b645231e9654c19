// The text and file primitives that every step of a run is written on.
#pragma once

#include "platform/clock.h"
#include "platform/composites.h"
#include "platform/dos_error.h"
#include "platform/dos_fs.h"
#include "platform/dos_name.h"
#include "platform/file_transfer.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/text.h"
