#pragma once
#include <jpeglib.h>
