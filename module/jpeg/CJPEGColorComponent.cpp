/*
 * Defines the virtual destructor, which leaves both strip buffers to their own destructors.
 */
#include "jpeg/CJPEGColorComponent.h"

CJPEGColorComponent::~CJPEGColorComponent() = default;
