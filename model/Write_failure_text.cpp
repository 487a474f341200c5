#include "model/Write_failure_text.h"

#include <cerrno>
#include <cstring>

std::string Write_Failure_Text(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "文件夹不存在。";
    case EACCES:
    case EPERM:
        return "文件夹或文件是只读的，或没有写入权限。";
    case EROFS:
        return "文件夹所在的磁盘是只读的。";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "磁盘已满。";
    case ENAMETOOLONG:
        return "文件名太长。";
    case EISDIR:
        return "这是一个文件夹，不是文件。";
    case ENXIO:
        return "管道没有读取方。";
    case ELOOP:
        return "符号链接太多层。";
    case ELIBACC: // the exports' own libraries, loaded at the first export
        return "导出所需的程序库（libxlsxwriter、libzip）无法载入，请重新安装本程序。";
    case 0: // no reason known
    case EIO:
        return "写入时出错。";
    default:
        return std::strerror(error);
    }
}
