#!/usr/bin/env python3
"""Reference vectors of the tiny random BERT model that tests/support/EncoderModelFiles.h writes.

Regenerates the same weights from the same generator, runs the encoder in NumPy in double
precision (embeddings, layer norms, masked multi-head attention over a padded batch, exact GELU,
feed-forward, residuals) and writes TinyEncoderReference.h beside this script. Run it again after
changing the model's shape, generator or the sequences below:

    python3 tests/Platform/tiny_encoder_reference.py
"""

import math
import os

import numpy as np

LAYERS, HIDDEN, HEADS, FEED_FORWARD, POSITIONS, TOKEN_TYPES = 2, 32, 4, 48, 40, 2
VOCABULARY = 102
SEED = 42
EPSILON = 1e-12

# Token ids as the tokeniser gives them: [CLS] = 3, [SEP] = 4.
SEQUENCES = [
    [3, 58, 59, 4],
    [3, 40, 42, 49, 43, 19, 4],
    [3, 4],
    [3] + [(7 * i) % 97 + 5 for i in range(30)] + [4],
]

MASK64 = (1 << 64) - 1


class Generator:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        z ^= z >> 31
        return (z >> 40) / float(1 << 24)


def tensors():
    h, f = HIDDEN, FEED_FORWARD
    items = [
        ("embeddings.word_embeddings.weight", (VOCABULARY, h), 0.0, 2.0),
        ("embeddings.position_embeddings.weight", (POSITIONS, h), 0.0, 0.4),
        ("embeddings.token_type_embeddings.weight", (TOKEN_TYPES, h), 0.0, 0.4),
        ("embeddings.LayerNorm.weight", (h,), 1.0, 0.4),
        ("embeddings.LayerNorm.bias", (h,), 0.0, 0.2),
    ]
    m, mf = 1.0 / math.sqrt(h), 1.0 / math.sqrt(f)
    for i in range(LAYERS):
        p = "encoder.layer.%d." % i
        items += [
            (p + "attention.self.query.weight", (h, h), 0.0, 4 * m),
            (p + "attention.self.query.bias", (h,), 0.0, 0.2),
            (p + "attention.self.key.weight", (h, h), 0.0, 4 * m),
            (p + "attention.self.key.bias", (h,), 0.0, 0.2),
            (p + "attention.self.value.weight", (h, h), 0.0, 2 * m),
            (p + "attention.self.value.bias", (h,), 0.0, 0.2),
            (p + "attention.output.dense.weight", (h, h), 0.0, 2 * m),
            (p + "attention.output.dense.bias", (h,), 0.0, 0.2),
            (p + "attention.output.LayerNorm.weight", (h,), 1.0, 0.4),
            (p + "attention.output.LayerNorm.bias", (h,), 0.0, 0.2),
            (p + "intermediate.dense.weight", (f, h), 0.0, 2 * m),
            (p + "intermediate.dense.bias", (f,), 0.0, 0.2),
            (p + "output.dense.weight", (h, f), 0.0, 2 * mf),
            (p + "output.dense.bias", (h,), 0.0, 0.2),
            (p + "output.LayerNorm.weight", (h,), 1.0, 0.4),
            (p + "output.LayerNorm.bias", (h,), 0.0, 0.2),
        ]
    return items


def weights():
    g = Generator(SEED)
    out = {}
    for name, shape, centre, spread in tensors():
        count = int(np.prod(shape))
        values = [centre + (g.next() - 0.5) * spread for _ in range(count)]
        out[name] = np.array(values, dtype=np.float32).astype(np.float64).reshape(shape)
    return out


def layer_norm(x, gain, bias):
    mean = x.mean(axis=-1, keepdims=True)
    var = ((x - mean) ** 2).mean(axis=-1, keepdims=True)
    return (x - mean) / np.sqrt(var + EPSILON) * gain + bias


def gelu(x):
    erf = np.vectorize(math.erf)
    return 0.5 * x * (1.0 + erf(x / math.sqrt(2.0)))


def encode(w, sequences):
    """The whole batch padded to its longest sequence, padding masked out of attention."""
    batch, length = len(sequences), max(len(s) for s in sequences)
    ids = np.zeros((batch, length), dtype=np.int64)
    mask = np.zeros((batch, length))
    for b, s in enumerate(sequences):
        ids[b, : len(s)] = s
        mask[b, : len(s)] = 1.0
    x = w["embeddings.word_embeddings.weight"][ids]
    x = x + w["embeddings.position_embeddings.weight"][np.arange(length)][None, :, :]
    x = x + w["embeddings.token_type_embeddings.weight"][0][None, None, :]
    x = layer_norm(x, w["embeddings.LayerNorm.weight"], w["embeddings.LayerNorm.bias"])
    d = HIDDEN // HEADS
    additive = (1.0 - mask)[:, None, None, :] * -1e30
    for i in range(LAYERS):
        p = "encoder.layer.%d." % i

        def linear(v, name):
            return v @ w[p + name + ".weight"].T + w[p + name + ".bias"]

        def heads(v):
            return v.reshape(batch, length, HEADS, d).transpose(0, 2, 1, 3)

        q, k, v = heads(linear(x, "attention.self.query")), heads(linear(x, "attention.self.key")), heads(linear(x, "attention.self.value"))
        scores = q @ k.transpose(0, 1, 3, 2) / math.sqrt(d) + additive
        scores = np.exp(scores - scores.max(axis=-1, keepdims=True))
        scores = scores / scores.sum(axis=-1, keepdims=True)
        context = (scores @ v).transpose(0, 2, 1, 3).reshape(batch, length, HIDDEN)
        x = layer_norm(x + linear(context, "attention.output.dense"), w[p + "attention.output.LayerNorm.weight"], w[p + "attention.output.LayerNorm.bias"])
        up = gelu(linear(x, "intermediate.dense"))
        x = layer_norm(x + linear(up, "output.dense"), w[p + "output.LayerNorm.weight"], w[p + "output.LayerNorm.bias"])
    means = [(x[b] * mask[b][:, None]).sum(axis=0) / mask[b].sum() for b in range(batch)]
    return x, means


def cpp_list(values):
    return "{" + ", ".join("%.9g" % v for v in values) + "}"


def main():
    w = weights()
    states, means = encode(w, SEQUENCES)
    lines = [
        "#pragma once",
        "",
        "// Written by tiny_encoder_reference.py beside this file; do not edit by hand.",
        "",
        "#include <vector>",
        "",
        "namespace TinyEncoderReference {",
        "",
        "inline const std::vector<std::vector<int>> sequences = {",
    ]
    lines += ["    %s," % cpp_list(s) for s in SEQUENCES]
    lines += ["};", "", "// The mean token vector of each sequence.", "inline const std::vector<std::vector<double>> means = {"]
    lines += ["    %s," % cpp_list(m) for m in means]
    lines += ["};", "", "// The final hidden state of every token of the second sequence, row after row.",
              "inline const std::vector<double> secondStates = %s;" % cpp_list(states[1][: len(SEQUENCES[1])].reshape(-1)),
              "", "} // namespace TinyEncoderReference", ""]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "TinyEncoderReference.h")
    with open(path, "w") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
