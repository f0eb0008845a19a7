/*
 * Turns errno values and exceptions into Russian text for the user. SystemErrorText is the common
 * table: PortOpenErrorText words the usual port failures itself and falls back on the table, and
 * ExceptionText feeds it the codes carried by file-system and system errors.
 */
#include "link/systemerrors.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

std::string SystemErrorText(int err) {
    switch (err) {
        case ENOENT:
            return "нет такого файла или устройства";
        case EACCES:
        case EPERM:
            return "нет доступа";
        case EBUSY:
            return "устройство занято";
        case ENXIO:
        case ENODEV:
            return "устройство отключено";
        case EIO:
            return "ошибка ввода-вывода";
        case ENOSPC:
            return "нет места на диске";
        case EROFS:
            return "диск только для чтения";
        case EEXIST:
            return "файл уже существует";
        case ENOTDIR:
            return "часть пути не является папкой";
        case EISDIR:
            return "это папка, а не файл";
        case ENAMETOOLONG:
            return "слишком длинное имя";
        case EMFILE:
        case ENFILE:
            return "открыто слишком много файлов";
        case ENOMEM:
            return "не хватает памяти";
        case EINVAL:
            return "недопустимый параметр";
        case ETIMEDOUT:
            return "время ожидания истекло";
        case ENOTEMPTY:
            return "папка не пуста";
        case EXDEV:
            return "файлы на разных дисках";
        default:
            return "системная ошибка " + std::to_string(err);
    }
}

std::string PortOpenErrorText(const std::string& port, int err) {
    switch (err) {
        case ENOENT:
            return "Порт " + port + " не найден";
        case EACCES:
        case EPERM:
            return "Нет доступа к порту " + port +
                   " (пользователь должен входить в группу dialout)";
        case EBUSY:
            return "Порт " + port + " занят другой программой";
        case ENXIO:
        case ENODEV:
        // An I/O error while opening a port is reported as a disconnected device, unlike the
        // general wording in SystemErrorText.
        case EIO:
            return "Порт " + port + " не отвечает: устройство отключено";
        default:
            // ENOMEM, for example, gives the port's name followed by "не хватает памяти".
            return "Порт " + port + " не открывается: " + SystemErrorText(err);
    }
}

std::string ExceptionText(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "Не хватает памяти";
    // Must come before the system_error test: filesystem_error derives from system_error, and the
    // general branch would lose the path.
    if (const auto* fe = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        std::string text = "Ошибка работы с файлом";
        // An exception built without a path leaves path1() empty, and the text then names no file.
        if (!fe->path1().empty()) text += " " + fe->path1().string();
        return text + ": " + SystemErrorText(fe->code().value());
    }
    // On Linux the system category's values are errno values too.
    if (const auto* se = dynamic_cast<const std::system_error*>(&e);
        se && (se->code().category() == std::generic_category() ||
               se->code().category() == std::system_category()))
        return "Системная ошибка: " + SystemErrorText(se->code().value());
    // A system_error of another category also ends here, because its numbers are not errno values:
    // the iostream category's code 1 would otherwise read as EPERM, "нет доступа".
    std::fprintf(stderr, "orvik: %s\n", e.what());
    return "Внутренняя ошибка программы. Действие не выполнено";
}
