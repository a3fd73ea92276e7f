#include "game/game_flow.h"
int main() { return brask::runGame(); }
