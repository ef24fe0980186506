// Installs the analyzer model's answer for every request type the program builds into each
// simulated analyzer, and gives tests the model behind an analyzer.
#include <QObject>

#include "requests_model.h"
#include "simanalyzer.h"

namespace sim {

namespace {

// The model lives as long as its analyzer: a child object of it.
class ModelHolder : public QObject {
public:
    AnalyzerModel model;
};

const char *const kHolderName = "requestsModel";

void Install(SimAnalyzer &analyzer)
{
    auto *holder = new ModelHolder;
    holder->setObjectName(QString::fromLatin1(kHolderName));
    holder->setParent(&analyzer);
    AnalyzerModel *model = &holder->model;
    for (uint8_t type : AnalyzerModel::kRequestTypes) {
        analyzer.SetHandler(type, [model](const QByteArray &request) {
            const Answer answer = model->Handle(Bytes(request.begin(), request.end()));
            if (answer.silent)
                return Reply::Silence();
            if (answer.error)
                return Reply::Error();
            return Reply::Block(QByteArray(reinterpret_cast<const char *>(answer.block.data()),
                                           static_cast<qsizetype>(answer.block.size())));
        });
    }
}

const HandlerFile registration(Install);

} // namespace

AnalyzerModel &Model(SimAnalyzer &analyzer)
{
    auto *holder = static_cast<ModelHolder *>(analyzer.findChild<QObject *>(QString::fromLatin1(kHolderName)));
    return holder->model;
}

} // namespace sim
