#pragma once

// A fresh local pond in a folder of its own, read as the application reads a local pond: the
// on-device parser and embedder and the usual chunker, on as many readers as the machine has
// cores, or `INGEST_READERS` when it is set.

#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondStore.h"

#include <QTemporaryDir>

#include <memory>

struct LocalPond {
    QTemporaryDir dir;
    std::shared_ptr<PondStore> store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));
    PondIngestor ingestor{store, std::make_shared<LocalParser>(), nullptr, DeviceEmbedder::create(), nullptr, nullptr, Chunker{}};

    LocalPond()
    {
        if (const int readers = qEnvironmentVariableIntValue("INGEST_READERS"); readers > 0)
            ingestor.setReaders(readers);
    }
};
