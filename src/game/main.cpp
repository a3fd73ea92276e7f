#include "game/game.h"
int main() { return brask::runGame(); }
