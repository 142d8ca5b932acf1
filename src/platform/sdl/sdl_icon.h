// The game's icon on its window, for the task bar and the window switcher.
#pragma once

struct SDL_Window;

void showWindowIcon(SDL_Window* window);
