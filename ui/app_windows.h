// The program's eight windows, one instance each, reachable through their global pointers.
#pragma once

// Creates them hidden in their start-up order: Form1, AboutBox, ConsoleDlg,
// RegisterDlg, DisasmDlg, Form2, SMemory, TilemapDlg.
void createWindows();

// Destroys them in the reverse order and clears the pointers.
void destroyWindows();
