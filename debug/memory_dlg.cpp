#include "memory_dlg.h"

TSMemory* SMemory = nullptr;

TSMemory::TSMemory(const marlin::Machine& machine, QWidget* parent) : QDialog(parent), machine_(machine) {
    setWindowTitle("Memory");
}

void TSMemory::dump(uint16_t& address) {
    show();
    raise();
    address = static_cast<uint16_t>(address + 160);
}
