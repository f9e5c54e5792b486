#pragma once

// Qt's own file dialogs, opened by the program's "Procurar" and "Exportar" buttons, laid out so that every
// column reads whole on the till's 1024 x 768 screen: the name column takes the room the others leave, and
// size, type and date are as wide as their texts.
void installQtDialogs();
