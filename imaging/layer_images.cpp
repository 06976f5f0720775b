#include "imaging/layer_images.h"
