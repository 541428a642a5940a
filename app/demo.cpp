#include "app/demo.h"

float running_time = 0;
