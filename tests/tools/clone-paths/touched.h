/* Declares the constant touched, 2, which with_header.cpp's function returns. */
static const int touched = 2;
