// The system's errors reach the user in Russian: the port's reasons, errno
// values and exceptions that escape an action.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "link/comport.h"
#include "link/systemerrors.h"

namespace {

// The missing device goes through a real PortOpen, while the other errno values are handed
// straight to PortOpenErrorText, so no port in such a state is needed.
TEST(SystemErrors, APortThatIsNotThereIsNamedInRussian) {
    PortName = "/nonexistent/ttyUSB9";
    EXPECT_FALSE(PortOpen());
    EXPECT_EQ(PortHandle.LastError(), "Порт /nonexistent/ttyUSB9 не найден");
    // PortName is shared by the whole program, so the made-up path must not stay for later tests.
    PortName.clear();

    struct Case {
        int err;
        const char* text;
    };
    // ENOSPC and 12345 share the general wording "не открывается"; a number without a text of its
    // own is shown as the number.
    const Case cases[] = {
        {ENOENT, "Порт /dev/ttyUSB0 не найден"},
        {EACCES, "Нет доступа к порту /dev/ttyUSB0 (пользователь должен входить в группу dialout)"},
        {EBUSY, "Порт /dev/ttyUSB0 занят другой программой"},
        {ENXIO, "Порт /dev/ttyUSB0 не отвечает: устройство отключено"},
        {ENOSPC, "Порт /dev/ttyUSB0 не открывается: нет места на диске"},
        {12345, "Порт /dev/ttyUSB0 не открывается: системная ошибка 12345"},
    };
    for (const Case& c : cases) EXPECT_EQ(PortOpenErrorText("/dev/ttyUSB0", c.err), c.text);
}

TEST(SystemErrors, ExceptionsShownToTheUserCarryNoEnglish) {
    namespace fs = std::filesystem;
    // The operation name "remove" must not show, only the path and the reason; the system_error
    // below carries no path, so its text names none.
    const fs::filesystem_error missing("remove", fs::path("/tmp/x.dev"),
                                       std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(ExceptionText(missing),
              "Ошибка работы с файлом /tmp/x.dev: нет такого файла или устройства");
    EXPECT_EQ(ExceptionText(std::bad_alloc()), "Не хватает памяти");
    EXPECT_EQ(ExceptionText(std::system_error(EACCES, std::generic_category(), "open")),
              "Системная ошибка: нет доступа");
    // what() holds the library's own English here, so a fixed sentence replaces it.
    EXPECT_EQ(ExceptionText(std::runtime_error("vector::_M_range_check")),
              "Внутренняя ошибка программы. Действие не выполнено");
}

}  // namespace
