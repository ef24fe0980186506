#pragma once
// The package's one list of its control classes: a caller creates a control by its class
// name from it at run time.
#include <QString>
#include <vector>

#include "controls/pendrix_export.h"

class QObject;
class QWidget;

namespace pendrix {

inline constexpr const char *kDescription = "Pendrix for 640";
inline constexpr const char *kPalettePage = "BRHI";

struct ControlClass {
    const char *name;                    // class name, e.g. "TKEdit"
    QObject *(*create)(QWidget *parent); // a new control with that parent
};

// Every class of the package, in unit order.
PENDRIX_API const std::vector<ControlClass> &ControlClasses();
// A new control of the named class, or null for a name that is not in the package.
PENDRIX_API QObject *CreateControl(const QString &className, QWidget *parent);

} // namespace pendrix
