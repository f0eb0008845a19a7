#pragma once
// Layout expressions: a window's surfaces are placed by short texts evaluated
// against the size of the paint area ("BOTTOM-TOP", "RIGHT", "50%RIGHT",
// "10+BOTTOM", a plain number).

#include <string>

// Evaluates one expression. An expression holds at most one of the operators
// '/', '*', '+', '-' (searched in that order); a leading minus is a number's
// sign. A missing operand, or an empty text, gives 0, and so does a word that
// is not a number.
float CalcCoord(const std::string& expression, float bottom, float right, float top, float left);
