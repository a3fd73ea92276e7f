#include "game.h"
int main() { return brask::runGame(); }
