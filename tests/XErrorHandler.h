#pragma once

// Keeps X errors from ending a test program (see XErrorHandler.cpp).
void installTolerantXErrorHandler();
