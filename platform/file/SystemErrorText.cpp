// Romanian texts for the errors a file write or a folder operation meets.
#include "platform/file/SystemErrorText.h"

#include <cerrno>

namespace platform {

// Maps an errno value to a phrase for the user through one switch, with related codes such as
// EACCES and EPERM sharing a text. It takes the code as an argument and does not read errno
// itself, so a caller has to pick errno up before another call overwrites it.
std::string systemErrorText(int error)
{
    switch (error) {
    case ENOSPC: return "nu mai este loc pe disc";
#ifdef EDQUOT
    // Not every platform defines this code, hence the guard.
    case EDQUOT: return "s-a depasit cota de spatiu pe disc";
#endif
    case EFBIG: return "fisierul depaseste marimea permisa";
    case EACCES:
    case EPERM: return "acces interzis";
    case EROFS: return "discul este doar pentru citire";
    case EIO: return "eroare de citire sau scriere pe disc";
    case ENOENT: return "dosarul sau fisierul nu exista";
    case ENOTDIR: return "o parte a caii nu este un dosar";
    case EISDIR: return "in locul fisierului este un dosar";
    case ENAMETOOLONG: return "numele este prea lung";
    case EEXIST: return "fisierul exista deja";
    case EMFILE:
    case ENFILE: return "prea multe fisiere deschise";
    case EBUSY:
    case ETXTBSY: return "fisierul este folosit de alt program";
    case ELOOP: return "prea multe legaturi simbolice in cale";
    case EINVAL: return "operatie nepermisa pe acest disc";
    case ENOMEM: return "memorie insuficienta";
    case ESTALE: return "fisierul de retea nu mai este valabil";
    case ENXIO:
    case ENODEV: return "dispozitivul nu este disponibil";
    // An unlisted code keeps its number: 9999 gives "eroare de sistem nr. 9999".
    default: return "eroare de sistem nr. " + std::to_string(error);
    }
}

} // namespace platform
