#include "game/title_word.h"

// Placeholder until the real word is drawn.
const WordPoint TitleWordPoints[TitleWordPointCount] = {};
