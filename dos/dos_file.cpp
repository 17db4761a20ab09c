#include "dos/dos_file.h"

#include "dos/services.h"

namespace retrace::dos {

bool DosFile::create(const char* path) {
    ServiceRegisters registers{
        .ax = 0x3C00, .cx = 0, .dx = offset_of(path), .segment = data_segment()};
    call_service<kDosFunction>(registers);
    open_ = !registers.carry;
    failed_ = registers.carry;
    handle_ = registers.ax;
    return open_;
}

void DosFile::write(uint16_t segment, uint16_t offset, uint16_t count) {
    if (!open_ || count == 0) return;
    ServiceRegisters registers{
        .ax = 0x4000, .bx = handle_, .cx = count, .dx = offset, .segment = segment};
    call_service<kDosFunction>(registers);
    if (registers.carry || registers.ax != count) failed_ = true;
}

void DosFile::write(const void* bytes, uint16_t count) {
    write(data_segment(), offset_of(bytes), count);
}

void DosFile::close() {
    if (!open_) return;
    ServiceRegisters registers{.ax = 0x3E00, .bx = handle_, .segment = data_segment()};
    call_service<kDosFunction>(registers);
    if (registers.carry) failed_ = true;
    open_ = false;
}

}  // namespace retrace::dos
