#pragma once
// A least-squares line with its 95 % prediction band, worked out plainly in double
// precision, to check the statistics' fit lines against.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

struct HandFit {
    double a = 0, b = 0, m = 0, sxx = 0, s2 = 0;
    int n = 0;

    HandFit(const std::vector<double>& x, const std::vector<double>& y)
        : n(static_cast<int>(x.size()))
    {
        double sy = 0, sxy = 0;
        for (int i = 0; i < n; ++i) {
            m += x[i];
            sy += y[i];
        }
        m /= n;
        const double my = sy / n;
        for (int i = 0; i < n; ++i) {
            sxx += (x[i] - m) * (x[i] - m);
            sxy += (x[i] - m) * (y[i] - my);
        }
        a = sxy / sxx;
        b = my - a * m;
        double ss = 0;
        for (int i = 0; i < n; ++i)
            ss += (y[i] - (a * x[i] + b)) * (y[i] - (a * x[i] + b));
        s2 = ss / (n - 2);
    }
    double Fitted(double age) const { return a * age + b; }
    double HalfWidth(double age) const { return 1.96 * std::sqrt(s2 * (1 + 1.0 / n + (age - m) * (age - m) / sxx)); }
};

// The three numbers of a fit line "name|age|low|fit|high|".
struct FitLine {
    std::string name;
    int age = 0;
    double low = 0, fit = 0, high = 0;
};

inline FitLine ParseFitLine(const std::string& line)
{
    FitLine f;
    const size_t bar = line.find('|');
    f.name = line.substr(0, bar);
    std::sscanf(line.c_str() + bar, "|%d|%lf|%lf|%lf|", &f.age, &f.low, &f.fit, &f.high);
    return f;
}
