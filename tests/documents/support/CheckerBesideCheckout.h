// The official checkers the documents tests run are not part of the repository: an environment
// variable names each, otherwise it is looked for in the shared folder beside the checkout.
#pragma once

#include <QFileInfo>
#include <QString>

#include <string>

#include <gtest/gtest.h>

namespace documents_test {

// The checker's full path: the file `variable` names, otherwise `fallback`. Empty when it is not
// there (a program this user may run, or a file it may read), with the one line a skipped check
// says in `why`: "no WHAT at PATH (VARIABLE names it): UNCHECKED". A checker named on purpose (as
// CI names them) must be there: its absence also fails the test, as a fault of the run.
inline QString CheckerBesideCheckout(const char *variable, const QString &fallback, bool program,
                                     const std::string &what, const std::string &unchecked, std::string &why)
{
    const QString named = qEnvironmentVariable(variable);
    const QString path = named.isEmpty() ? fallback : named;
    const QFileInfo file(path);
    if (file.isFile() && (program ? file.isExecutable() : file.isReadable()))
        return file.absoluteFilePath();
    if (!named.isEmpty())
        ADD_FAILURE() << variable << " names " << path.toStdString() << ", which is not "
                      << (program ? "a program this user may run" : "a file this user may read");
    why = "no " + what + " at " + path.toStdString() + " (" + variable + " names it): " + unchecked;
    return {};
}

} // namespace documents_test
