// The top level: ten function-key choices, until the exit is confirmed.
#pragma once

void MainMenu();
